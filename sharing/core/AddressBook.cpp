// Loading the e-mail dialog's address sources.
#include "AddressBook.h"

#include "MailTexts.h"
#include "TextFile.h"
#include "durable_file.h"

#include <cerrno>

std::string address_source_path(AddressSource source, const Home& home)
{
    return home.confFile(source == AddressSource::AddressBook ? "addressbook.vcf" : "contacts.vcf");
}

std::string unreadable_address_book_message(const std::string& path, int errorNumber)
{
    // An errorNumber of 0 means the bytes were read but could not be decoded as text.
    const std::string cause = errorNumber != 0
                                  ? replacement_error_text(errorNumber)
                                  : "it is neither UTF-8 nor UTF-16 with a byte-order mark";
    return "The address book " + path + " cannot be read: " + cause + "!";
}

AddressBookResult load_address_source(AddressSource source, const Home& home)
{
    AddressBookResult result;
    const std::string path = address_source_path(source, home);
    std::string bytes;
    // A folder in the file's place is refused with EISDIR, a pipe or a device as not a regular file.
    result.errorNumber = filerules::read_file(path, bytes);
    // A missing file gives each source its own message: the generic AddressBookError, or
    // NoContactsFolder.
    if (result.errorNumber == ENOENT) {
        result.error = source == AddressSource::AddressBook ? mail_text::AddressBookError : mail_text::NoContactsFolder;
        return result;
    }
    if (result.errorNumber != 0) {
        // Any other read error names the path and the system's cause, e.g. "The address book
        // <path> cannot be read: <cause>!".
        result.error = unreadable_address_book_message(path, result.errorNumber);
        return result;
    }
    VCardBook book = read_vcard_book(bytes);
    if (!book.readable)
        result.error = unreadable_address_book_message(path, 0);
    else if (book.contacts.empty() && source == AddressSource::Contacts)
        result.error = mail_text::NoContacts;
    // After a successful read the cards are moved out in every branch, also when an error was set.
    result.contacts = std::move(book.contacts);
    return result;
}
