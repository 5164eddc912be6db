#pragma once

#include <QtGlobal>

// How much more memory this process can hope to have, so that a request that cannot fit is
// refused with a word before it is tried.
namespace MemoryHeadroom {

// The bytes left below the process's address-space limit, and never more than the machine's
// memory and swap together; -1 when neither is known.
qint64 available();

} // namespace MemoryHeadroom
