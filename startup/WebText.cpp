#include "startup/WebText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/net/WebException.h"
#include "framework/TextDecoding.h"

namespace Corvalo::Network::Detail {

std::string DecodeBody(const std::vector<std::uint8_t>& bytes) {
    return VornSys::Tools::TextDecoding::DecodeText(bytes);
}

std::string FirstChars(std::string_view text, std::size_t maxChars) {
    std::string clean = VornSys::Tools::TextDecoding::CleanUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::size_t chars = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if ((static_cast<unsigned char>(clean[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) return clean.substr(0, i);
        ++chars;
    }
    return clean;
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

std::string ShortErrorText(std::string fullText) {
    static const std::string kPrefix = TypeName(typeid(Engine::Net::WebException)) + ": Error: ";
    for (std::size_t at = fullText.find(kPrefix); at != std::string::npos; at = fullText.find(kPrefix, at))
        fullText.erase(at, kPrefix.size());
    return FirstChars(fullText, 90);
}

}  // namespace Corvalo::Network::Detail
