// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessibility.h"

#include <QHash>
#include <QPair>
#include <algorithm>

#include "platform/clock.h"

namespace {

// An attribute of one element; the element's address is stable while the answer holding it
// is remembered.
using Question = QPair<const AccessibleElement*, QString>;

template <typename T>
struct Answer {
    AXElement element;  // keeps the element, so its address is not given to another one
    T value;
};

}  // namespace

// The open action: what it has spent, and what it has asked.
struct Accessibility::Action {
    double waitedSeconds = 0;  // inside calls that have returned
    double callStart = -1;     // the uptime when the call under way began; -1 between calls
    int messages = 0;
    double messageStart = -1;  // the last message: when it was sent, and how long it could wait
    qint64 messageWaitMs = 0;
    bool unanswered = false;  // a message waited its whole wait
    QHash<qint64, AXElement> applications;
    QHash<Question, Answer<std::optional<AXValue>>> values;
    QHash<Question, Answer<bool>> settable;

    // The last message has ended by `now`: it went unanswered when it took its whole wait.
    void messageEnded(double now) {
        if (messageStart >= 0 && qint64((now - messageStart) * 1000.0 + 0.5) >= messageWaitMs)
            unanswered = true;
        messageStart = -1;
    }

    // Times one call: what it waits is taken from the allowance when it returns.
    class Call {
      public:
        Call(Action& action, Clock& clock) : action_(action), clock_(clock) {
            if (action_.callStart < 0)
                action_.callStart = clock_.uptimeSeconds();
            else
                outer_ = false;
        }
        ~Call() {
            if (!outer_) return;
            const double now = clock_.uptimeSeconds();
            action_.messageEnded(now);
            action_.waitedSeconds += now - action_.callStart;
            action_.callStart = -1;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

      private:
        Action& action_;
        Clock& clock_;
        bool outer_ = true;
    };
};

AccessibilityAction::AccessibilityAction(Accessibility& accessibility)
    : accessibility_(accessibility) {
    if (accessibility_.action_) return;
    accessibility_.action_ = new Accessibility::Action;
    outermost_ = true;
}

AccessibilityAction::~AccessibilityAction() {
    if (!outermost_) return;
    delete accessibility_.action_;
    accessibility_.action_ = nullptr;
}

Accessibility::~Accessibility() = default;

void Accessibility::setMessagingTimeout(double seconds) {
    timeoutMs_ = std::max<qint64>(1, qint64(seconds * 1000.0 + 0.5));
}

AXElement Accessibility::applicationElement(qint64 pid) {
    AccessibilityAction action(*this);
    if (auto it = action_->applications.constFind(pid); it != action_->applications.cend())
        return *it;
    Action::Call call(*action_, clock_);
    AXElement app = findApplication(pid);
    action_->applications.insert(pid, app);
    return app;
}

std::optional<AXValue> Accessibility::copyAttributeValue(const AXElement& element,
                                                         const QString& attribute) {
    if (!element) return std::nullopt;
    AccessibilityAction action(*this);
    const Question question{element.get(), attribute};
    if (auto it = action_->values.constFind(question); it != action_->values.cend())
        return it->value;
    Action::Call call(*action_, clock_);
    std::optional<AXValue> value = readAttribute(element, attribute);
    action_->values.insert(question, {element, value});
    return value;
}

bool Accessibility::isAttributeSettable(const AXElement& element, const QString& attribute) {
    if (!element) return false;
    AccessibilityAction action(*this);
    const Question question{element.get(), attribute};
    if (auto it = action_->settable.constFind(question); it != action_->settable.cend())
        return it->value;
    Action::Call call(*action_, clock_);
    const bool settable = readSettable(element, attribute);
    action_->settable.insert(question, {element, settable});
    return settable;
}

int Accessibility::performAction(const AXElement& element, const QString& action) {
    if (!element) return kAXErrorFailure;
    AccessibilityAction open(*this);
    Action::Call call(*action_, clock_);
    return press(element, action);
}

double Accessibility::actionSecondsLeft() {
    if (!action_) return kAccessibilityActionSeconds;
    const double current =
        action_->callStart < 0 ? 0.0 : clock_.uptimeSeconds() - action_->callStart;
    return kAccessibilityActionSeconds - action_->waitedSeconds - current;
}

bool Accessibility::actionSpent() {
    if (!action_) return false;
    if (action_->callStart >= 0) action_->messageEnded(clock_.uptimeSeconds());
    return action_->unanswered || action_->messages >= kAccessibilityActionMessages ||
           actionSecondsLeft() * 1000.0 < 1.0;
}

qint64 Accessibility::messageWaitMs() {
    if (actionSpent()) return 0;
    if (!action_) return timeoutMs_;
    ++action_->messages;
    action_->messageStart = clock_.uptimeSeconds();
    action_->messageWaitMs = std::min(timeoutMs_, qint64(actionSecondsLeft() * 1000.0));
    return action_->messageWaitMs;
}
