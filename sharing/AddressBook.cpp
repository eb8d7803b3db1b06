// Loading the e-mail dialog's address sources.
#include "AddressBook.h"

#include "MailTexts.h"
#include "TextFile.h"

#include <cerrno>

std::string address_source_path(AddressSource source, const Home& home)
{
    return home.confFile(source == AddressSource::AddressBook ? "addressbook.vcf" : "contacts.vcf");
}

AddressBookResult load_address_source(AddressSource source, const Home& home)
{
    AddressBookResult result;
    std::string text;
    // A folder in the file's place opens but cannot be read: EISDIR.
    result.errorNumber = filerules::read_file(address_source_path(source, home), text);
    // For the address book, any read error gives the single AddressBookError, and a readable file
    // without cards is no error.
    if (source == AddressSource::AddressBook) {
        if (result.errorNumber != 0)
            result.error = mail_text::AddressBookError;
        else
            result.contacts = read_vcards(text);
        return result;
    }
    // The contacts tell a missing file (ENOENT) apart from other read errors.
    if (result.errorNumber == ENOENT)
        result.error = mail_text::NoContactsFolder;
    else if (result.errorNumber != 0)
        result.error = mail_text::ContactsError;
    else if (result.contacts = read_vcards(text); result.contacts.empty())
        result.error = mail_text::NoContacts;
    return result;
}
