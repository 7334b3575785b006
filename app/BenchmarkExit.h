#pragma once
// A benchmarking aid, armed by the environment variable KAVO_BENCH_EXIT: the
// program ends once its start-up step has returned (a command-line download
// has finished by then), and prints before it goes the longest time its event
// loop went without serving a 10 ms timer during that step, the step's
// length (log-in and download, without the program's start), and the
// download's part of it (from SIZE on; 0 when there was none):
//
//   STALL <milliseconds>
//   STEP <milliseconds>
//   DOWNLOAD <milliseconds>

class TTransferForm;

// Does nothing unless KAVO_BENCH_EXIT is set.
void ArmBenchmarkExit(TTransferForm& transferForm);
