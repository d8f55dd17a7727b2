/*
 * Forwards the receiver's link states and alive beats to a ServiceNotifier through callbacks set
 * in the constructor; without VIEWER_STATION, nothing is forwarded.
 */
#include "app/supervision.h"

#include "link/Receiver.h"

#if VIEWER_STATION
#include "station/ServiceNotifier.h"

Supervision::Supervision(Receiver& receiver)
    : receiver_(receiver), notifier_(std::make_unique<ServiceNotifier>()) {
    if (!notifier_->active()) return;
    // Both callbacks keep this bare pointer, so the receiver must not run them after this object
    // is destroyed.
    ServiceNotifier* notifier = notifier_.get();
    receiver.addLinkStateWatch([notifier](LinkState state) { notifier->status(state); });
    if (notifier->aliveInterval().count() > 0) {
        receiver.setAliveBeat([notifier] { notifier->alive(); }, notifier->aliveInterval());
    }
}

// Defaulted here because unique_ptr's deleter needs the complete ServiceNotifier type.
Supervision::~Supervision() = default;

void Supervision::ready() { notifier_->ready(receiver_.linkStateForOverlay()->load()); }

void Supervision::stopping() { notifier_->stopping(); }
#else
// Built without libsystemd: a service of Type=notify cannot be served; Type=simple can.
class ServiceNotifier {};
// notifier_ stays null here; the empty class only completes its type.
Supervision::Supervision(Receiver& receiver) : receiver_(receiver) {}
Supervision::~Supervision() = default;
void Supervision::ready() {}
void Supervision::stopping() {}
#endif
