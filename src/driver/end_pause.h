#pragma once

namespace tarvoke {

// Prompts, flushes standard output and waits for one line of standard input (or its end, after
// which it ends the prompt's line). Never fails.
void end_pause();

}  // namespace tarvoke
