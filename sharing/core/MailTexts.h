// The captions and messages of sending a version by e-mail and of picking its recipients.
#pragma once

namespace mail_text {

// The title of the recipient dialog, the names of its two address sources and the headings of its
// three columns.
inline constexpr const char* DialogCaption = "Select E-Mail Address";
inline constexpr const char* AddressBookSource = "OutLook Express Address";
inline constexpr const char* ContactsSource = "OutLook Address";
inline constexpr const char* NameColumn = "Name";
inline constexpr const char* AddressColumn = "Address";
inline constexpr const char* AddedColumn = "Added Address";

// ErrorCaption titles every message below; SendFailed is the one shown when
// MailClientResult::failed() is true.
inline constexpr const char* ErrorCaption = "ERROR!";
inline constexpr const char* AddressBookError = "lookup outlook express address error!";
inline constexpr const char* ContactsError = "lookup outlook address error!";
inline constexpr const char* NoContactsFolder =
    "lookup outlook express address error, there is no default contacters folder!";
inline constexpr const char* NoContacts =
    "lookup outlook express address error,there is no default contacters folder!";
inline constexpr const char* SendFailed = "send e-mail fail!";

}  // namespace mail_text
