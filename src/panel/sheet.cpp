// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/sheet.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "panel/drawing.h"
#include "panel/shelf.h"

namespace {

// Covers the panel with a child widget that paints a veil and a card, and keeps the keyboard focus
// among the card's controls. Callers build it in order: the constructor fixes the card's width and
// measures the title and text, addButton collects buttons, finish places them and sets the height,
// and present shows the result. An event filter on the panel then keeps the geometry in step and
// rejects the sheet when the panel hides.
constexpr int kMargin = 20;
constexpr int kButtonHeight = 32;
constexpr int kButtonGap = 10;
// The card hangs from the panel's top edge, just inside its rounded corners.
constexpr int kCardTop = 10;
constexpr qreal kCardRadius = 14;

}  // namespace

Sheet::Sheet(QWidget* panel, const QString& title, const QString& text, int width)
    : QDialog(panel), panel_(panel) {
    // A widget of the panel's window, not a window: QDialog keeps its answers, Esc and the
    // default button.
    setWindowFlags(Qt::Widget);
    // Any answer, accept or reject, also deletes the sheet, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setPalette(panelPalette());
    // The veil is translucent, so a filled background would hide the panel beneath it.
    setAutoFillBackground(false);
    setAccessibleName(title);
    if (!text.isEmpty()) setAccessibleDescription(text);

    card_ = new QWidget(this);
    card_->resize(width, 0);
    auto* heading = new QLabel(title, card_);
    heading->setFont(uiFont(15, QFont::Bold));
    heading->setWordWrap(true);
    // The height is measured for the wrapped width, so the font and word wrap must be set first.
    heading->setGeometry(kMargin, 18, width - 2 * kMargin,
                         heading->heightForWidth(width - 2 * kMargin));
    // QRect's bottom is the last row inside it: a heading 20 high at y 18 ends at 37, and the
    // first free row is 38.
    textBottom_ = heading->geometry().bottom() + 1;
    if (!text.isEmpty()) {
        auto* body = new QLabel(text, card_);
        body->setFont(uiFont(13, QFont::Normal));
        body->setWordWrap(true);
        QPalette muted = body->palette();
        muted.setColor(QPalette::WindowText, hexColor(0xC9D1E4));
        body->setPalette(muted);
        const int bodyWidth = width - 2 * kMargin;
        body->setGeometry(kMargin, textBottom_ + 8, bodyWidth, body->heightForWidth(bodyWidth));
        textBottom_ = body->geometry().bottom() + 1;
    }
    panel_->installEventFilter(this);
    // An explicit hide keeps Qt from showing this child along with the panel before present is
    // called.
    hide();
}

QPushButton* Sheet::addButton(const QString& title, bool main) {
    auto* button = new QPushButton(title, card_);
    button->setFont(uiFont(13, main ? QFont::DemiBold : QFont::Normal));
    button->setDefault(main);
    button->setMinimumWidth(90);
    buttons_.append(button);
    return button;
}

// Call it after the last addButton, since only buttons already collected are placed. On a card 400
// wide with contentBottom 100, the first 90-wide button sits at x 290, y 116, the next at x 190,
// and the card becomes 168 high.
void Sheet::finish(int contentBottom) {
    const int width = card_->width();
    int right = width - kMargin;
    const int top = contentBottom + 16;
    for (QPushButton* button : buttons_) {
        const int w = std::max(90, button->sizeHint().width() + 16);
        button->setGeometry(right - w, top, w, kButtonHeight);
        right -= w + kButtonGap;
    }
    card_->resize(width, top + kButtonHeight + kMargin);
    // Tab goes left to right, as the buttons are read.
    for (qsizetype i = buttons_.size() - 1; i > 0; --i)
        QWidget::setTabOrder(buttons_[i], buttons_[i - 1]);
}

void Sheet::present(QWidget* first) {
    // Resizes of the panel are ignored while the sheet is hidden, so the geometry is brought up to
    // date before showing.
    place();
    show();
    raise();
    if (!first) {
        // The focus chain is a ring shared by the whole window, so the panel's own widgets are
        // skipped and the walk stops on returning to the card.
        for (QWidget* w = card_->nextInFocusChain(); w != card_; w = w->nextInFocusChain())
            if (card_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
                first = w;
                break;
            }
    }
    if (first) first->setFocus(Qt::TabFocusReason);
}

void Sheet::place() {
    setGeometry(panel_->rect());
    // Centred over the list's canvas, which moves aside when a preview opens beside it.
    const auto* canvas = panel_->findChild<Canvas*>(QString(), Qt::FindDirectChildrenOnly);
    // Without a canvas the card is centred on the sheet itself, which setGeometry has just made as
    // wide as the panel.
    const int middle = canvas ? canvas->geometry().center().x() : width() / 2;
    card_->move(middle - card_->width() / 2, kCardTop);
}

bool Sheet::focusNextPrevChild(bool next) {
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            w->isVisibleTo(this))
            chain.append(w);
    if (chain.isEmpty()) return false;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype count = chain.size();
    // Adding count - 1 steps back without going negative: of 3 controls, Shift+Tab from 0 gives (0
    // + 2) % 3 = 2, and Tab from 2 gives 0. When the focus is on none of them, Tab starts at the
    // first and Shift+Tab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Sheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The veil over the panel, inside its rounded body.
    fillRounded(p, hexColor(0x04060E, 0.62), QRectF(rect()), kPanelRadius);
    const QRectF card = QRectF(card_->geometry());
    // Drawn one pixel larger on each side and before the card, this leaves a thin border showing
    // around it.
    fillRounded(p, hexColor(0x292E42), card.adjusted(-1, -1, 1, 1), kCardRadius + 1);
    fillRounded(p, hexColor(0x171B2E), card, kCardRadius);
}

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_) {
        // The panel went away (a click on the tray icon closes it): the sheet is cancelled.
        if (event->type() == QEvent::Hide && !panel_->isVisible() && !isHidden()) reject();
        // The veil must cover the panel's new size and the card must follow the canvas.
        if (event->type() == QEvent::Resize && !isHidden()) place();
    }
    return QDialog::eventFilter(watched, event);
}
