// Internal to the hash table and the library's own users of it: lookups with
// a hash already at hand. (The bucket arithmetic, detail::bucketOf, is in
// hash_table.h, where the inline lookup needs it.)
#pragma once

#include <cstdint>

#include "plinth/containers/hash_table.h"

namespace plinth::detail {

// hashGet and hashPut for a caller that has already computed the key's hash
// with the table's own hash function (the property set hashes each key once
// for its lookup and its insertion).
uintptr_t getHashed(const HashTable* table, uintptr_t key, int32_t hash);
int32_t putHashed(HashTable* table, uintptr_t key, uintptr_t value, int32_t hash);

}  // namespace plinth::detail
