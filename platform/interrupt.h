// Interrupts: Ctrl-C (SIGINT), SIGTERM and SIGHUP ask the running program to
// stop. The handler only notes the request; the program takes it at a place
// where it can end without losing anything:
//
//   a program that takes interrupts itself (take_interrupts(true)):
//     VX-MENU in its plan menu   a key wait returns the end of input, which
//                                ends the session as Alt-0 does
//     VX-GEN, VX-OPT             the next check point takes it as the
//                                operator's abort (F10); until then key waits
//                                return the end of input
//   any other program            its next key wait, key poll or hand-over
//                                ends it cleanly: the shutdown hooks run (the
//                                screen state is saved, the terminal given
//                                back), every file is closed, "interrupted"
//                                on standard error, exit status 128 + signal
//
// An interrupt still pending when a program that takes interrupts hands over
// goes along to the next program (VX_INTERRUPT), so that it is never lost
// between two check points. A second interrupt while one is pending ends the
// program at once, with the terminal restored (the way of a fatal signal). A
// signal the program was started with ignored (nohup) stays ignored.
#pragma once

namespace vx {

// Installs the handlers (once) and takes over an interrupt that the previous
// program handed on.
void interrupts_start();

// Whether this program takes interrupts itself (see above); off at the start.
void take_interrupts(bool yes);

// The signal of the pending interrupt, 0 when there is none.
int interrupt_pending();
// The interrupt has been acted on.
void clear_interrupt();

// For a program that does not take interrupts: when one is pending, ends the
// program cleanly (never returns then). Does nothing otherwise, and nothing
// in a program that takes interrupts.
void end_if_interrupted();

// Before a hand-over: a program that does not take interrupts ends here; one
// that does passes a pending interrupt on to the next program.
void hand_on_interrupt();

}  // namespace vx
