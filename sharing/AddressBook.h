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

// Reads one source. The address book fails only when its file cannot be read. The contacts fail
// with their own messages when the file is missing, cannot be read, or holds no card.
AddressBookResult load_address_source(AddressSource source, const Home& home);
