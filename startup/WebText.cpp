/*
 * Turns response bytes and caught exceptions into text for callers and logs. ShortErrorText is
 * meant for the output of FailureText: it strips the type-name prefix that FailureText puts in
 * front and leaves the final cut to FirstChars.
 */
#include "startup/WebText.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "engine/core/TypeName.h"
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
        // Bytes of the form 10xxxxxx continue a character, so "é" (C3 A9) counts once.
        if ((static_cast<unsigned char>(clean[i]) & 0xC0) == 0x80) continue;
        // Reached on the lead byte after the last wanted character: "aéb" with maxChars 2 is cut
        // at byte 3.
        if (chars == maxChars) return clean.substr(0, i);
        ++chars;
    }
    return clean;
}

std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return Engine::TypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

std::string ShortErrorText(std::string fullText) {
    static const std::string kPrefix = Engine::TypeName(typeid(Engine::Net::WebException)) + ": Error: ";
    // The search resumes at the erased spot, because the rest of the text has moved there;
    // adjacent prefixes go too.
    for (std::size_t at = fullText.find(kPrefix); at != std::string::npos; at = fullText.find(kPrefix, at))
        fullText.erase(at, kPrefix.size());
    return FirstChars(fullText, 90);
}

}  // namespace Corvalo::Network::Detail
