#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace Corvalo {

// A text-to-int map that scenes and assets store (as a JSON object, keys in order).
class StringIntDic : public std::map<std::string, std::int32_t> {
public:
    StringIntDic() = default;
};

}  // namespace Corvalo
