#pragma once
#include <string>
#include <string_view>

#include "engine/core/Export.h"

namespace VornSys::Patch::Encryption {

// Process-wide secrets of the module format. The defaults are the values the shipped packages
// were made with; a build or host may replace them. Never log these values.
class VORN_SYS_API EncryptionSettings {
public:
    // Password of the hot-update modules: 12 letters, '_', 3 digits.
    static std::string ModulePassword();
    // Throws std::invalid_argument for a text not of that form.
    static void SetModulePassword(std::string_view password);

    // Default IV of the format, as 24 Base64 characters that decode to 16 bytes.
    static std::string StrIV();
    // Throws std::invalid_argument for a text that is not such a Base64 text.
    static void SetStrIV(std::string_view base64);

    // Puts both back to their built-in defaults.
    static void Reset();

    static bool IsValidModulePassword(std::string_view password);
    static bool IsValidStrIV(std::string_view base64);
};

}  // namespace VornSys::Patch::Encryption
