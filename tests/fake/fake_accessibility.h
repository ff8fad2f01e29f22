// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>

#include "fake/fake_clock.h"
#include "platform/accessibility.h"

// One node of a fake accessibility tree: its attributes, which of them are settable, what a
// press answers, and how long it takes to answer. A node that is gone answers nothing.
class FakeElement : public AccessibleElement {
  public:
    bool isEqual(const AccessibleElement& other) const override { return this == &other; }

    QHash<QString, AXValue> attributes;
    QSet<QString> settable;
    int pressResult = kAXErrorSuccess;
    int presses = 0;
    bool gone = false;
    qint64 answerMs = 0;  // time each read takes; over the messaging timeout it never answers
};

using FakeNode = std::shared_ptr<FakeElement>;

// An in-memory accessibility service on the fake clock. Tests build applications out of
// FakeElements (helpers below make menus, items and text fields), grant or withhold trust and
// make elements slow or gone.
class FakeAccessibility : public Accessibility {
  public:
    explicit FakeAccessibility(FakeClock& clock) : Accessibility(clock), clock_(clock) {}

    bool isProcessTrusted() override {
        ++trustQuestions_;
        return trusted_;
    }
    bool requestTrust() override {
        ++requests_;
        trusted_ = trusted_ || grantable_;
        return trusted_;
    }

    // Test controls.
    void setTrusted(bool trusted) { trusted_ = trusted; }
    void setGrantable(bool grantable) { grantable_ = grantable; }
    int trustRequests() const { return requests_; }
    // How many times trust was asked about.
    int trustQuestions() const { return trustQuestions_; }
    void addApplication(qint64 pid, FakeNode app) { apps_.insert(pid, std::move(app)); }
    qint64 timeoutMs() const { return messagingTimeoutMs(); }
    const QStringList& reads() const { return reads_; }
    // Messages sent to applications, answered or not.
    int messages() const { return messages_; }

  protected:
    AXElement findApplication(qint64 pid) override {
        if (!trusted_) return nullptr;
        return apps_.value(pid);
    }
    std::optional<AXValue> readAttribute(const AXElement& element,
                                         const QString& attribute) override {
        FakeElement* node = answering(element);
        if (!node || !node->attributes.contains(attribute)) return std::nullopt;
        reads_.append(attribute);
        return node->attributes.value(attribute);
    }
    bool readSettable(const AXElement& element, const QString& attribute) override {
        FakeElement* node = answering(element);
        return node && node->settable.contains(attribute);
    }
    int press(const AXElement& element, const QString& action) override {
        FakeElement* node = answering(element);
        if (!node) return kAXErrorCannotComplete;
        if (action != QLatin1String(kAXPressAction)) return kAXErrorActionUnsupported;
        ++node->presses;
        return node->pressResult;
    }

  public:
    // Tree builders.
    static FakeNode node(const QString& role, const QString& title = {}) {
        auto n = std::make_shared<FakeElement>();
        n->attributes.insert(QString::fromLatin1(kAXRole), role);
        if (!title.isNull()) n->attributes.insert(QString::fromLatin1(kAXTitle), title);
        return n;
    }
    // A menu item with its command letter and modifiers (no letter: no key binding).
    static FakeNode item(const QString& title, QChar letter = {}, qint64 modifiers = 0,
                         bool enabled = true) {
        FakeNode n = node(QStringLiteral("AXMenuItem"), title);
        if (!letter.isNull()) {
            n->attributes.insert(QString::fromLatin1(kAXMenuItemCmdChar), QString(letter));
            n->attributes.insert(QString::fromLatin1(kAXMenuItemCmdModifiers), modifiers);
        }
        n->attributes.insert(QString::fromLatin1(kAXEnabled), enabled);
        return n;
    }
    // A top-level menu titled `title` holding `items` (a menu-bar item with one menu).
    static FakeNode menu(const QString& title, const QList<FakeNode>& items) {
        FakeNode inner = node(QStringLiteral("AXMenu"));
        inner->attributes.insert(QString::fromLatin1(kAXChildren), elements(items));
        FakeNode top = node(QStringLiteral("AXMenuBarItem"), title);
        top->attributes.insert(QString::fromLatin1(kAXChildren), AXElements{inner});
        return top;
    }
    // An application with a menu bar of `menus` and a focused element (may be null).
    static FakeNode application(const QList<FakeNode>& menus, const FakeNode& focused) {
        FakeNode app = node(QStringLiteral("AXApplication"));
        FakeNode bar = node(QStringLiteral("AXMenuBar"));
        bar->attributes.insert(QString::fromLatin1(kAXChildren), elements(menus));
        app->attributes.insert(QString::fromLatin1(kAXMenuBar), AXElement(bar));
        if (focused)
            app->attributes.insert(QString::fromLatin1(kAXFocusedUIElement), AXElement(focused));
        return app;
    }
    static AXElements elements(const QList<FakeNode>& nodes) {
        AXElements list;
        for (const FakeNode& n : nodes) list.append(n);
        return list;
    }

  private:
    // The node when it answers within the message's wait (the messaging timeout, or less
    // near the end of the action's time); the clock moves by what the message costs. Nothing
    // is sent once the action is spent.
    FakeElement* answering(const AXElement& element) {
        auto* node = dynamic_cast<FakeElement*>(element.get());
        if (!trusted_ || !node) return nullptr;
        const qint64 wait = messageWaitMs();
        if (wait <= 0) return nullptr;
        ++messages_;
        if (node->answerMs > wait) {
            clock_.move(wait);
            return nullptr;
        }
        clock_.move(node->answerMs);
        return node->gone ? nullptr : node;
    }

    FakeClock& clock_;
    QHash<qint64, FakeNode> apps_;
    QStringList reads_;
    bool trusted_ = true;
    int trustQuestions_ = 0;
    bool grantable_ = true;
    int requests_ = 0;
    int messages_ = 0;
};
