#pragma once

namespace tarvoke {

// Prompts, flushes standard output and waits for one line of standard input or its end. True
// when a line ended it; after the end of input the caller ends the prompt's line (end_pause),
// so that the output of the next run written after it starts on a line of its own. Never
// fails.
bool wait_at_end_pause();

// The whole pause: the wait, then the prompt's line ended where the input ended.
void end_pause();

// Ends the prompt's line after a pause that the end of input ended.
void end_prompt_line();

}  // namespace tarvoke
