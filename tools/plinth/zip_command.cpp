// plinth zip / unzip [--raw | --gzip] [INPUT [OUTPUT]]: compresses or expands
// with the "zip" stream, from standard input or INPUT to standard output or
// OUTPUT. The default format is zlib data; --raw is raw deflate; --gzip is a
// gzip member, the format of the gzip program.
#include <cstring>

#include "plinth/streams/zip_stream.h"
#include "tools/plinth/command.h"
#include "tools/plinth/stdio_stream.h"

namespace plinth::tool {

namespace {

struct ZipArguments {
    int32_t format = 0;
    const char* input = nullptr;
    const char* output = nullptr;
};

// 0 when the arguments are well formed.
int parseZipArguments(int argc, char** argv, ZipArguments* arguments) {
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raw") == 0) {
            arguments->format = ZIP_RAW;
        } else if (std::strcmp(argv[i], "--gzip") == 0) {
            arguments->format = ZIP_GZIP | ZIP_RAW;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return 1;
        } else if (paths == 0) {
            arguments->input = argv[i];
            ++paths;
        } else if (paths == 1) {
            arguments->output = argv[i];
            ++paths;
        } else {
            return 1;
        }
    }
    return 0;
}

// Compresses everything from `in` into `out`; both stay open.
int compressInto(Stream* in, Stream* out, int32_t format) {
    Stream* zip = zipOpen(out, format | ZIP_COMPRESS);
    if (zip == nullptr) return fail("out of memory");
    // An empty write starts the compressed data, so that even empty input
    // gives complete data with its header and trailer.
    int status = streamWrite(zip, "", 0) < 0 ? fail("cannot write the output")
                                             : copyStream(in, zip, "cannot read the input");
    zipFinish(zip);
    if (status == 0) status = finishOutput(zip);
    streamDetach(zip);
    streamFree(zip);
    return status;
}

// Expands everything from `in` into `out`; both stay open.
int expandInto(Stream* in, Stream* out, int32_t format) {
    Stream* zip = zipOpen(in, format | ZIP_DECOMPRESS);
    if (zip == nullptr) return fail("out of memory");
    int status = copyStream(zip, out, "the input is not valid compressed data");
    streamDetach(zip);
    streamFree(zip);
    if (status == 0) status = finishOutput(out);
    return status;
}

int runZip(int argc, char** argv, const Command& command, bool compress) {
    ZipArguments arguments;
    if (parseZipArguments(argc, argv, &arguments) != 0) return usageError(command);
    Stream* in = openInput(arguments.input);
    if (in == nullptr) return 1;
    Stream* out = openOutput(arguments.output);
    if (out == nullptr) {
        streamFree(in);
        return 1;
    }
    int status = compress ? compressInto(in, out, arguments.format) : expandInto(in, out, arguments.format);
    streamFree(in);
    streamFree(out);
    return status;
}

int runCompress(int argc, char** argv);
int runExpand(int argc, char** argv);

}  // namespace

extern const Command zipCommand = {
    .name = "zip",
    .usage = "[--raw | --gzip] [INPUT [OUTPUT]]",
    .summary = "compress (zlib data; raw deflate; a gzip member)",
    .run = runCompress,
};

extern const Command unzipCommand = {
    .name = "unzip",
    .usage = "[--raw | --gzip] [INPUT [OUTPUT]]",
    .summary = "expand what zip wrote (or zlib, deflate, gzip data)",
    .run = runExpand,
};

namespace {

int runCompress(int argc, char** argv) { return runZip(argc, argv, zipCommand, true); }
int runExpand(int argc, char** argv) { return runZip(argc, argv, unzipCommand, false); }

}  // namespace

}  // namespace plinth::tool
