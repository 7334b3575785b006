#pragma once
// The remote listing: changing the server's directory and listing it into the
// listing file, from which the remote tree and list are filled.

#include <string>

class QTreeWidgetItem;
class TFtpClient;
class TTransferForm;

// The listing file's name in the temporary folder.
inline constexpr char kListingFileName[] = "ftpdir.txt";

// Changes the remote directory to Path and lists it into the listing file; the
// remote list shows its files and Node its subdirectories. ListingActive is set
// meanwhile.
void ChangeDirAndList(TTransferForm& Form, TFtpClient& FtpClient1, const std::string& Path, QTreeWidgetItem* Node);
