#pragma once

// The rule that only one copy of the application runs per user session.
class SingleInstance {
  public:
    virtual ~SingleInstance() = default;

    // Takes the instance lock for the life of this object. False when another running copy
    // holds it, or the lock cannot be made; the caller then exits. Main thread.
    virtual bool acquire() = 0;
};
