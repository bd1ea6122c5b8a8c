// Base of every toolkit object: ownership and notify events.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class TComponent;

// An optional callback that receives the sender; an unassigned event is skipped.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

inline void RaiseEvent(const TNotifyEvent& event, TComponent* sender) {
    if (event)
        event(sender);
}

class TComponent {
public:
    // The owner, when given, destroys this component together with itself.
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }

private:
    TComponent* owner_;
    std::vector<TComponent*> owned_;
};
