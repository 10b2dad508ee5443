#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace VornPack {

struct TagRule {
    std::string pattern;            // "Folder/" (a folder and everything under it) or a glob on the address
    std::vector<std::string> tags;
};

struct FileAddress {
    std::filesystem::path file;
    std::string address;
};

struct BuildOptions {
    std::filesystem::path source;
    std::filesystem::path serverOut;
    std::filesystem::path builtinOut;
    std::filesystem::path privateKey;
    std::string package;
    std::string version;
    std::vector<TagRule> tagRules;
    std::vector<std::string> defaultTags{"buildin"};
    std::vector<FileAddress> modules;   // plain shared objects, encrypted into the package
    std::vector<FileAddress> metadata;  // metadata images, listed in the start configuration
    std::string startScene;
    std::string password;               // module password; key text is its Base64
};

// Throws std::runtime_error with a message for the user on any problem.
void Build(const BuildOptions& options);

std::string KeyTextOf(const std::string& password);

}  // namespace VornPack
