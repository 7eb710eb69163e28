// Linked first into a second build of Quorvane.clap, the stand-in for a later release of it: the
// same module under the same name, and so at the same address, but with every function of the
// first build's layout now at an address inside this block of breakpoints. Code that still
// calls into the first build's addresses stops at once instead of running on by chance.
extern "C" __attribute__((used)) void quorvaneLaterBuildShift() {
    asm volatile(".fill 0x40000, 1, 0xCC");
}
