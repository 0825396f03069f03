// Loads arbitrary bytes as a property text through a "memin" stream, then
// checks that saving reaches a fixed point: load -> save -> load -> save gives
// the same text twice, and the saved text always loads whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plinth/props/property_set.h"
#include "plinth/streams/memory_stream.h"

namespace {

using namespace plinth;

bool load(PropertySet* set, const void* bytes, size_t size) {
    Stream* in = memInOpen(bytes, static_cast<int32_t>(size));
    int32_t loaded = propsLoad(set, in);
    streamFree(in);
    return loaded != 0;
}

std::string save(PropertySet* set) {
    Stream* out = memOutOpen(-1);
    if (!propsSave(set, out)) std::abort();
    std::string text;
    if (memStreamLength(out) > 0)
        text.assign(reinterpret_cast<const char*>(memStreamData(out)), static_cast<size_t>(memStreamLength(out)));
    streamFree(out);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    PropertySet first, second;
    if (!propsInit(&first) || !propsInit(&second)) std::abort();
    load(&first, data, size);
    std::string once = save(&first);
    if (!load(&second, once.data(), once.size())) std::abort();  // saved text must load whole
    std::string twice = save(&second);
    if (once != twice) std::abort();
    if (propsCount(&first) != propsCount(&second)) std::abort();
    propsDestroy(&first);
    propsDestroy(&second);
    return 0;
}
