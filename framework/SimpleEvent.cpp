#include "framework/SimpleEvent.h"

#include <algorithm>

namespace VornSys::Base {

IRelease::~IRelease() = default;

class SimpleEventRegisterBase::HandlerRemover final : public IRelease {
public:
    HandlerRemover(std::weak_ptr<HandlerState> source, const DelegateCore& value)
        : _soruce(std::move(source)), _value(value) {}

    void Release() override {
        if (auto state = _soruce.lock()) SimpleEventRegisterBase::Remove(*state, _value);
    }

private:
    std::weak_ptr<HandlerState> _soruce;
    DelegateCore _value;
};

SimpleEventRegisterBase::SimpleEventRegisterBase() : _delegate(std::make_shared<HandlerState>()) {}

SimpleEventRegisterBase::~SimpleEventRegisterBase() = default;

void SimpleEventRegisterBase::_AddEventHandler(const DelegateCore& handler) {
    if (!handler) return;  // an empty handler (a null function) adds nothing
    auto next = std::make_shared<HandlerList>();
    if (_delegate->handlers) {
        next->reserve(_delegate->handlers->size() + 1);
        *next = *_delegate->handlers;
    }
    next->push_back(handler);
    _delegate->handlers = std::move(next);
}

void SimpleEventRegisterBase::Remove(HandlerState& state, const DelegateCore& handler) {
    if (!state.handlers) return;
    const HandlerList& old = *state.handlers;
    if (std::find(old.begin(), old.end(), handler) == old.end()) return;
    auto next = std::make_shared<HandlerList>();
    for (const DelegateCore& h : old)
        if (!(h == handler)) next->push_back(h);
    if (next->empty())
        state.handlers.reset();
    else
        state.handlers = std::move(next);
}

void SimpleEventRegisterBase::_RemoveEventHandler(const DelegateCore& handler) { Remove(*_delegate, handler); }

std::shared_ptr<IRelease> SimpleEventRegisterBase::_Subscribe(const DelegateCore& handler) {
    _AddEventHandler(handler);
    return std::make_shared<HandlerRemover>(_delegate, handler);
}

}  // namespace VornSys::Base
