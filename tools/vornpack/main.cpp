// vornpack: builds signed resource packages, encrypts and decrypts module files, makes signing
// keys and verifies package trees. Exit code 0 on success, 1 on any failure or mismatch.
#include <CLI/CLI.hpp>
#include <openssl/crypto.h>

#include <iostream>
#include <stdexcept>

#include "engine/assets/PackageTree.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/assets/Signature.h"
#include "startup/AESEncrypt.h"
#include "startup/EncryptionSettings.h"
#include "tools/vornpack/Build.h"
#include "tools/vornpack/SharedObject.h"

namespace fs = std::filesystem;
using namespace Engine::Assets;
using VornSys::Patch::Encryption::AESEncrypt;
using VornSys::Patch::Encryption::EncryptionSettings;

namespace {

// Longest message line; outside values (names, paths) are cut to fit.
constexpr std::size_t kMaxMessageBytes = 4096;

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// FILE or FILE=ADDRESS; the default address is <folder>/<file name>.bytes.
VornPack::FileAddress ParseFileAddress(const std::string& arg, const std::string& folder) {
    size_t eq = arg.rfind('=');
    if (eq != std::string::npos) return {arg.substr(0, eq), arg.substr(eq + 1)};
    return {arg, folder + "/" + fs::path(arg).filename().string() + ".bytes"};
}

// A public key given as a file (PEM or hex inside) or directly as 64 hex digits.
std::string PublicKeyArg(const std::string& arg) {
    std::error_code ec;
    std::string key = arg;
    if (fs::exists(arg, ec)) {
        std::vector<uint8_t> b;
        if (!fs::is_regular_file(arg, ec) || !ReadFileBytes(arg, b, 1 << 20)) b.clear();
        key.assign(b.begin(), b.end());
    }
    if (!Signature::PublicKeyHex(key)) throw std::runtime_error("--public-key " + arg + " cannot be read as a public key");
    return key;
}

void ApplySecrets(const std::string& iv) {
    if (!iv.empty()) EncryptionSettings::SetStrIV(iv);
}

// Packing applies the stage's rule, so a module the tool writes is one the stage will load.
void ApplyModulePassword(const std::string& password) { EncryptionSettings::SetModulePassword(password); }

// The same file through any spelling: links and "." or ".." resolved, or, where both exist, one
// device and inode (hard links).
bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec) && !ec) return true;
    return fs::equivalent(a, b, ec);
}

// keygen makes a key pair anew and never replaces a key that may be in use.
void RefuseExistingKey(const char* option, const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) throw std::runtime_error(std::string(option) + " " + path + " exists; keygen replaces no key");
}

}  // namespace

int main(int argc, char** argv) {
    Engine::Log::SetMaxEntryBytes(kMaxMessageBytes);
    CLI::App app{"vornpack: resource packages, module files and signing keys"};
    app.require_subcommand(1);

    VornPack::BuildOptions build;
    build.password = EncryptionSettings::ModulePassword();
    std::vector<std::string> tagArgs, moduleArgs, metadataArgs;
    std::string defaultTags = "buildin", iv;
    auto* b = app.add_subcommand("build", "source folder -> server tree and built-in tree");
    b->add_option("--source", build.source, "folder of package files (addresses are paths below it)")->required();
    b->add_option("--package", build.package, "package name")->required();
    b->add_option("--version", build.version, "package version")->required();
    b->add_option("--server-out", build.serverOut, "server tree folder")->required();
    b->add_option("--builtin-out", build.builtinOut, "built-in root (files go to BuildinFiles/<package>/)")->required();
    b->add_option("--private-key", build.privateKey, "Ed25519 private key (PEM) that signs the manifest")->required();
    b->add_option("--tag", tagArgs, "PATTERN=TAG[,TAG...]; PATTERN is 'Folder/' or a glob on the address");
    b->add_option("--default-tags", defaultTags, "tags of files no --tag matches (comma-separated)")->capture_default_str();
    b->add_option("--module", moduleArgs, "FILE[=ADDRESS]: shared object, encrypted, listed as a module");
    b->add_option("--metadata", metadataArgs, "FILE[=ADDRESS]: metadata image, listed in the start configuration");
    b->add_option("--start-scene", build.startScene, "address of the start scene; writes the start configuration");
    b->add_option("--password", build.password, "module password (default: the settings' value)");
    b->add_option("--iv", iv, "default IV as Base64 (default: the settings' value)");

    std::string in, out, keyText;
    bool useKeyText = false;
    auto* enc = app.add_subcommand("encrypt", "encrypt a file into the module format");
    auto* dec = app.add_subcommand("decrypt", "decrypt a file of the module format");
    dec->footer("Only a shared object the stage could load is written: the module format cannot always tell a "
                "wrong password.");
    std::string password = EncryptionSettings::ModulePassword();
    for (auto* sub : {enc, dec}) {
        sub->add_option("input", in, "input file")->required();
        sub->add_option("output", out, "output file")->required();
        sub->add_option("--password", password, "module password; the key text is its Base64");
        sub->add_option("--key-text", keyText, "key text used as given, in place of --password");
        sub->add_option("--iv", iv, "default IV as Base64 (default: the settings' value)");
    }

    std::string privateOut, publicOut;
    auto* kg = app.add_subcommand("keygen", "make an Ed25519 key pair for signing manifests");
    kg->add_option("--private", privateOut, "private key file (PEM, mode 0600)")->required();
    kg->add_option("--public", publicOut, "public key file (PEM)")->required();

    std::string tree, package, version = std::string(PackageTree::kBuildinVersion), publicKey;
    bool builtinTree = false;
    auto* vf = app.add_subcommand("verify", "check a package tree against its signature and hashes");
    vf->add_option("--tree", tree, "server tree folder, or the built-in root with --builtin")->required();
    vf->add_option("--package", package, "package name")->required();
    vf->add_option("--version", version, "version whose record is checked")->capture_default_str();
    vf->add_option("--public-key", publicKey, "public key: a PEM or hex file, or 64 hex digits")->required();
    vf->add_flag("--builtin", builtinTree, "the tree is a built-in root");

    CLI11_PARSE(app, argc, argv);
    try {
        if (b->parsed()) {
            ApplySecrets(iv);
            ApplyModulePassword(build.password);
            for (const auto& t : tagArgs) {
                size_t eq = t.rfind('=');
                if (eq == std::string::npos || eq == 0) throw std::runtime_error("--tag wants PATTERN=TAGS: " + t);
                build.tagRules.push_back({t.substr(0, eq), SplitList(t.substr(eq + 1))});
            }
            build.defaultTags = SplitList(defaultTags);
            for (const auto& m : moduleArgs) build.modules.push_back(ParseFileAddress(m, "Modules"));
            for (const auto& m : metadataArgs) build.metadata.push_back(ParseFileAddress(m, "Metadata"));
            VornPack::Build(build);
            OPENSSL_cleanse(build.password.data(), build.password.size());
            return 0;
        }
        if (enc->parsed() || dec->parsed()) {
            if (SameFile(in, out)) throw std::runtime_error("input and output name the same file");
            ApplySecrets(iv);
            useKeyText = !keyText.empty();
            if (enc->parsed() && !useKeyText) ApplyModulePassword(password);
            std::string key = useKeyText ? keyText : VornPack::KeyTextOf(password);
            std::vector<uint8_t> bytes;
            if (!ReadFileBytes(in, bytes, 1ull << 32)) throw std::runtime_error("cannot read " + in);
            std::vector<uint8_t> result;
            bool marked = AESEncrypt::IsMarked(bytes);
            if (enc->parsed()) {
                if (marked) throw std::runtime_error(in + " is already encrypted");
                auto cipher = AESEncrypt::Encrypt(bytes, key);
                if (!cipher) throw std::runtime_error("cannot encrypt " + in);
                const std::string_view head = AESEncrypt::AES_HEAD;
                result.assign(head.data(), head.data() + head.size());
                result.insert(result.end(), cipher->begin(), cipher->end());
            } else {
                if (!marked) throw std::runtime_error(in + " is not an encrypted module file");
                auto plain = AESEncrypt::Decrypt(std::span(bytes).subspan(AESEncrypt::AES_HEAD.size()), key);
                // The padding passes about one wrong key in 256; a module must also be one the stage loads.
                if (plain && !VornPack::IsLoadableSharedObject(*plain)) {
                    OPENSSL_cleanse(plain->data(), plain->size());
                    plain.reset();
                }
                if (!plain) throw std::runtime_error(in + " does not decrypt with this key and IV");
                result = std::move(*plain);
            }
            OPENSSL_cleanse(bytes.data(), bytes.size());
            WriteFileAtomic(out, result, enc->parsed() ? 0644 : 0600);
            OPENSSL_cleanse(result.data(), result.size());
            OPENSSL_cleanse(key.data(), key.size());
            return 0;
        }
        if (kg->parsed()) {
            if (SameFile(privateOut, publicOut)) throw std::runtime_error("--private and --public name the same file");
            Engine::CheckReplaceable(privateOut);
            Engine::CheckReplaceable(publicOut);
            RefuseExistingKey("--private", privateOut);
            RefuseExistingKey("--public", publicOut);
            auto keys = Signature::GenerateKeyPair();
            WriteFileAtomic(privateOut, keys.privatePem, 0600);
            WriteFileAtomic(publicOut, keys.publicPem);
            OPENSSL_cleanse(keys.privatePem.data(), keys.privatePem.size());
            std::cout << keys.publicHex << "\n";
            return 0;
        }
        if (vf->parsed()) {
            fs::path folder = builtinTree ? PackageTree::BuiltinFolder(tree, package) : fs::path(tree);
            auto rep = PackageTree::Verify(folder, package, version, PublicKeyArg(publicKey));
            for (const auto& p : rep.problems) std::cerr << "vornpack: " << Engine::Log::Cut(p, kMaxMessageBytes) << "\n";
            if (!rep.Ok()) return 1;
            std::cout << "ok: " << package << " " << version << ", " << rep.manifest.bundles.size() << " bundles, "
                      << rep.manifest.assets.size() << " files\n";
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "vornpack: " << Engine::Log::Cut(e.what(), kMaxMessageBytes) << "\n";
        return 1;
    }
    return 1;
}
