#pragma once
// A benchmarking aid, armed by the environment variable KAVO_BENCH_EXIT: the
// program ends once its start-up step has returned (a command-line download
// has finished by then), and prints before it goes the longest time its event
// loop went without serving a 10 ms timer during that step, and the step's
// length (log-in and download, without the program's start):
//
//   STALL <milliseconds>
//   STEP <milliseconds>

class TTransferForm;

// Does nothing unless KAVO_BENCH_EXIT is set.
void ArmBenchmarkExit(TTransferForm& transferForm);
