// Kavo´s FTP Client: the desktop program.
//
//   KavosFTP [--passive] [--tls] [ftp[s]://user:password@host:port/dir/file [local-file]]
//
// Without arguments the login window opens; with a URL its fields are filled
// from it; with a local file as well, that file is downloaded at once. --tls
// requires explicit FTP over TLS; ftps:// means implicit TLS.

#include "app/Program.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
