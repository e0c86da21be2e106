#pragma once
// The whole life of one worker thread: start its Publisher, convert jobs from the shared queue
// one at a time, and restart Publisher to retry a file whose attempt lost the session, up to
// three restarts for that file, after which the worker gives the file up and retires (or, told
// to keep going, starts a fresh Publisher for the next file). A restart that fails fails its
// file the same way: the worker retires, or, told to keep going, tries a fresh Publisher once
// for the next file.

#include <cstdint>

#include "supervision/file_watch.h"
#include "supervision/pool.h"
#include "supervision/server_session.h"

namespace tarvoke {

inline constexpr std::uint64_t restart_limit = 3;

// The policy alone, against any server: takes jobs until the queue is empty or the worker
// must retire, adding 1 to one counter for each job it finishes, then printing its line, then
// telling `recorder`, if any. It tells `watch` which file it holds, and ends at once, silent,
// when it has been left behind. Once `stop` is requested it starts no file and retries none:
// a file whose attempt fails then is neither converted nor failed (not attempted), and
// prints no line. With `server_memory_mb`, a server that holds more than that many MiB once it
// has finished a file is ended and a fresh one started before the next file, if one is left;
// that restart is no failure and no retry.
void run_worker_loop(std::uint64_t worker_number, ServerStarter& servers, FileWatch& watch, JobReceiver& jobs,
                     Counter& converted, Counter& failed, bool keep_going = false, JobRecorder* recorder = nullptr,
                     const RunStop* stop = nullptr, std::uint64_t server_memory_mb = 0);

// The real worker: its thread's COM set-up, then the loop with Publisher sessions whose steps
// `slot` watches.
void run_worker(std::uint64_t worker_number, WorkerSlot& slot, JobReceiver& jobs, Counter& converted, Counter& failed,
                const RunConfig& config);

}  // namespace tarvoke
