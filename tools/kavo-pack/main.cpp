// kavo-pack: builds a package folder from source content, signs files, makes throw-away signing keys.
#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "tools/packaging/package_builder.h"

namespace {

// Shown on stdout for --help, and appended to the message on stderr for an unknown or missing
// option.
constexpr const char* kUsage =
    "usage:\n"
    "  kavo-pack --source DIR --out DIR --package NAME --version VERSION [--buildin DIR] [--no-encrypt]\n"
    "      Builds the package: encrypted bundles (one per source folder), raw files, manifest, hash and\n"
    "      version file into --out; with --buildin also into DIR/NAME/ and DIR/BuildinFileManifest.json.\n"
    "  kavo-pack --sign FILE --key PRIVATE.pem\n"
    "      Writes FILE.sig, the Ed25519 signature of FILE.\n"
    "  kavo-pack --gen-key PREFIX\n"
    "      Writes a new Ed25519 key pair PREFIX.pem (private) and PREFIX.pub.pem; prints the public key in "
    "hex.\n";

// Returns the exit status, so that a caller can report and leave in one statement: return
// Fail(...).
int Fail(const std::string& message) {
    std::cerr << "kavo-pack: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kavo::platform::assets;
    // Keyed by the option's name without its two dashes: "--out DIR" becomes values["out"] =
    // "DIR". An option given twice keeps its last value.
    std::map<std::string, std::string> values;
    bool encrypt = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--no-encrypt") {
            encrypt = false;
            continue;
        }
        static const char* kWithValue[] = {"--source",  "--out",  "--package", "--version",
                                           "--buildin", "--sign", "--key",     "--gen-key"};
        bool known = false;
        for (const char* name : kWithValue)
            known = known || arg == name;
        if (!known) return Fail("unknown option " + arg + "\n" + kUsage);
        // The next argument is taken as the value whatever it looks like, so "--out --source"
        // stores "--source" under "out". The increment below makes the loop step over it.
        if (i + 1 >= argc) return Fail(arg + " needs a value");
        values[arg.substr(2)] = argv[++i];
    }
    try {
        // The order of these tests picks the mode: --gen-key wins over --sign, and --sign over a
        // build. Options that belong to another mode are accepted and ignored.
        if (values.count("gen-key")) {
            Ed25519KeyPair pair = GenerateKeyPairFiles(values["gen-key"]);
            std::cout << ToHex(pair.publicKey) << "\n";
            return 0;
        }
        if (values.count("sign")) {
            if (!values.count("key")) return Fail("--sign needs --key PRIVATE.pem");
            std::cout << SignFile(values["sign"], values["key"]).string() << "\n";
            return 0;
        }
        // Tested with count() before the reads below, since operator[] would quietly insert an
        // empty string for a missing name. An empty value given on the command line still counts
        // as present.
        for (const char* required : {"source", "out", "package", "version"}) {
            if (!values.count(required)) return Fail(std::string("missing --") + required + "\n" + kUsage);
        }
        PackOptions options;
        options.sourceFolder = values["source"];
        options.outputFolder = values["out"];
        options.packageName = values["package"];
        options.packageVersion = values["version"];
        options.encryptBundles = encrypt;
        // Left at its PackOptions default unless given, as the built-in copy is optional.
        if (values.count("buildin")) options.buildinFolder = values["buildin"];
        PackResult result = BuildPackage(options);
        std::cout << "packed " << result.manifest.packageName << " " << result.manifest.packageVersion << ": "
                  << result.manifest.files.size() << " files\n";
        return 0;
    } catch (const std::exception& e) {
        // Exceptions from packing, signing or key making end with status 1, the same as option
        // errors.
        return Fail(e.what());
    }
}
