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
    QHash<qint64, AXElement> applications;
    QHash<Question, Answer<std::optional<AXValue>>> values;
    QHash<Question, Answer<bool>> settable;
};

namespace {

// Times one call: what it waits is taken from the action's allowance when it returns.
class Waiting {
  public:
    Waiting(double& start, double& waited, Clock& clock)
        : start_(start), waited_(waited), clock_(clock), outer_(start < 0) {
        if (outer_) start_ = clock_.uptimeSeconds();
    }
    ~Waiting() {
        if (!outer_) return;
        waited_ += clock_.uptimeSeconds() - start_;
        start_ = -1;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

  private:
    double& start_;
    double& waited_;
    Clock& clock_;
    bool outer_;
};

}  // namespace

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
    Waiting waiting(action_->callStart, action_->waitedSeconds, clock_);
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
    Waiting waiting(action_->callStart, action_->waitedSeconds, clock_);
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
    Waiting waiting(action_->callStart, action_->waitedSeconds, clock_);
    const bool settable = readSettable(element, attribute);
    action_->settable.insert(question, {element, settable});
    return settable;
}

int Accessibility::performAction(const AXElement& element, const QString& action) {
    if (!element) return kAXErrorFailure;
    AccessibilityAction open(*this);
    Waiting waiting(action_->callStart, action_->waitedSeconds, clock_);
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
    return action_->messages >= kAccessibilityActionMessages || actionSecondsLeft() * 1000.0 < 1.0;
}

qint64 Accessibility::messageWaitMs() {
    if (actionSpent()) return 0;
    if (action_) ++action_->messages;
    return std::min(timeoutMs_, qint64(actionSecondsLeft() * 1000.0));
}
