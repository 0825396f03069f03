/*
 * Supplies the shared free operation of every digest record.
 */
#include "plinth/digest/digest.h"

#include "plinth/core/memory.h"

namespace plinth {

void digestDefaultFree(DigestContext* context) { memFree(context); }

}  // namespace plinth
