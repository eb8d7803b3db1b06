// The two address sources of the e-mail dialog: the desktop's address book and its contacts, as vCard files.
#pragma once
#include "Home.h"
#include "VCardReader.h"

#include <string>
#include <vector>

enum class AddressSource {
    AddressBook,   // "OutLook Express Address": <home>/conf/addressbook.vcf
    Contacts,      // "OutLook Address": <home>/conf/contacts.vcf
};

struct AddressBookResult {
    std::vector<VCardContact> contacts;   // in file order
    std::string error;                    // the message to show; empty when the source was read
    int errorNumber = 0;                  // errno of a failed open or read
};

std::string address_source_path(AddressSource source, const Home& home);

// Reads one source. A missing file and a file without cards give each source's own message; a
// file that is there but cannot be opened, read or decoded gives the message of
// unreadable_address_book_message, for either source.
AddressBookResult load_address_source(AddressSource source, const Home& home);

// "The address book <path> cannot be read: <cause>!"; `errorNumber` 0 means its bytes are not
// text in an encoding the reader knows.
std::string unreadable_address_book_message(const std::string& path, int errorNumber);
