// plinth md5 [FILE...] and plinth sha1 [FILE...]: the digest of each file
// (standard input when none is given, or for "-"), one line per file in the
// format of md5sum and sha1sum, so that their --check can read it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plinth/digest/md5.h"
#include "plinth/digest/sha1.h"
#include "tools/plinth/command.h"

namespace plinth::tool {

namespace {

// 0 when the whole stream went through the digest, else the errno of the
// failed read.
int digestStream(const DigestAlgorithm* algorithm, FILE* in, uint8_t* out) {
    DigestContext context;
    algorithm->init(&context);
    static uint8_t buffer[1 << 16];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        algorithm->update(&context, buffer, static_cast<int32_t>(count));
    int error = std::ferror(in) ? errno : 0;
    algorithm->final(&context, out);
    return error;
}

// A name with a backslash, line feed or carriage return is written escaped,
// and its line then starts with a backslash.
void printLine(const DigestAlgorithm* algorithm, const uint8_t* digest, const char* name) {
    std::string escaped;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\')
            escaped += "\\\\";
        else if (*p == '\n')
            escaped += "\\n";
        else if (*p == '\r')
            escaped += "\\r";
        else
            escaped += *p;
    }
    if (escaped.size() != std::strlen(name)) std::fputc('\\', stdout);
    for (int32_t i = 0; i < algorithm->digestSize; ++i) std::printf("%02x", digest[i]);
    std::printf("  %s\n", escaped.c_str());
}

// 0 when the file was digested and printed, 1 when it could not be read.
int digestFile(const DigestAlgorithm* algorithm, const char* name) {
    bool isStdin = std::strcmp(name, "-") == 0;
    FILE* in = isStdin ? stdin : std::fopen(name, "rb");
    if (in == nullptr) return fail("%s: %s", name, std::strerror(errno));
    uint8_t digest[20];
    int error = digestStream(algorithm, in, digest);
    if (!isStdin) std::fclose(in);
    if (error != 0) return fail("%s: %s", name, std::strerror(error));
    printLine(algorithm, digest, name);
    return 0;
}

int digestFiles(const DigestAlgorithm* algorithm, int argc, char** argv) {
    if (argc == 1) return digestFile(algorithm, "-");
    int status = 0;
    for (int i = 1; i < argc; ++i) status |= digestFile(algorithm, argv[i]);
    return status;
}

int runMd5(int argc, char** argv) { return digestFiles(&md5Algorithm, argc, argv); }
int runSha1(int argc, char** argv) { return digestFiles(&sha1Algorithm, argc, argv); }

}  // namespace

extern const Command md5Command = {
    .name = "md5",
    .usage = "[FILE...]",
    .summary = "MD5 of each FILE (or stdin), as md5sum prints it",
    .run = runMd5,
};

extern const Command sha1Command = {
    .name = "sha1",
    .usage = "[FILE...]",
    .summary = "SHA-1 of each FILE (or stdin), as sha1sum prints it",
    .run = runSha1,
};

}  // namespace plinth::tool
