#pragma once
// The FTP client component: the engine (TCustomFtpCli) and the class the
// program creates, with its blocking operations (TFtpClient).

#include "ftp/FtpTypes.h"
#include "ftp/TCustomFtpCli.h"
#include "ftp/TFtpClient.h"
