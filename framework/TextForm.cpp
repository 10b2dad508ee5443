#include "framework/TextForm.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace VornSys::Base {
namespace {

std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

template <typename F>
std::string FloatTextImpl(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Shortest text that reads back to the same value.
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string ExceptionText(const std::exception& e) {
    return Demangle(typeid(e).name()) + ": " + e.what();
}

std::string ExceptionText(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
        return "unknown exception";
    }
}

std::string TypeName(const std::type_info& type) { return Demangle(type.name()); }

std::string FloatText(double value) { return FloatTextImpl(value); }
std::string FloatText(float value) { return FloatTextImpl(value); }

}  // namespace VornSys::Base
