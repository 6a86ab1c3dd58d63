// Independent jobs run on several threads, for work whose result must not depend on how many
// threads did it: each job writes only its own slot, and the caller reads the slots in order.
#pragma once
#include <cstddef>
#include <functional>

namespace mksfx {

// At most this many threads (also the most handles Windows waits for at once).
const unsigned kMaxThreads = 64;

// The threads `requested` stands for: itself, or one per processor when 0; at most kMaxThreads.
unsigned ThreadCount(unsigned requested);

// Calls job(i) once for each i below `count`, on up to `threads` threads, and `whileWaiting`
// on the calling thread about every 100 ms until all have ended. After a job throws, no
// further job starts; when the running ones have ended, the exception of the lowest i that
// failed is thrown again. Where the system gives fewer threads, fewer do the work.
void RunJobs(size_t count, unsigned threads, const std::function<void(size_t)>& job,
             const std::function<void()>& whileWaiting);

}  // namespace mksfx
