#pragma once
// An error escaping a handler through the event loop would end the program, and the client
// service with it: the application object turns it into an error box (a line in headless
// mode) and the loop goes on.
#include <QObject>

#include <functional>

class QEvent;

// Runs one delivery; an error escaping it is reported and the event counts as not handled.
bool DeliverGuarded(const std::function<bool()>& deliver);

// QCoreApplication or QApplication with every event delivered through DeliverGuarded.
template <typename Base> class TGuardedApplication : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override
    {
        return DeliverGuarded([&] { return Base::notify(receiver, event); });
    }
};
