#pragma once
// Lets a test make one later nothrow allocation fail, to show what a class does when memory
// runs out. Replaces the global nothrow operator new for the whole test program; without a
// request it allocates as usual.

// The next `successes` nothrow allocations succeed, the one after fails (once).
void FailNothrowNewAfter(int successes);
void StopFailingNothrowNew();
