// Small database lookups several organizer units share: the users table, the connected and
// active flags, the filter flag of the six area filter tables, the copy of a master row's
// repeat rule into and out of the user's scratch row, the duplication of a row, the e-mail
// settings test and the list of company and vendor names. Each opens the table it needs,
// finds its row by one column's exact value and closes the table again; a missing row gives
// the stated default. Engine errors reach the caller.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/variant.h"

class TDataSet;
class TStringList;

// Adds one entry per user row, in table order, whose ResourceID is 0 or more and which is
// shown to users: "LastName, FirstName", with the ResourceID as the entry's object (read it
// with UserListID; nothing to free).
void FillUserList(TStringList& list);
// The user row resource_id exists and is one FillUserList offers (ResourceID 0 or more, shown
// to users): a user who may receive messages and be named on the where-am-I board.
bool IsOfferedUser(int resource_id);
// The ResourceID kept with entry index of a list filled by FillUserList.
int UserListID(const TStringList& list, int index);
// Adds the non-empty company names of the user's contacts, then the non-empty vendors of the
// user's expenses, each unless the list holds it already (compared without case).
void FillCompanyVendorList(TStringList& list);
// Last and first name of the user row resource_id; both empty when there is none.
void GetUserNames(int resource_id, std::string& last_name, std::string& first_name);

// Repeating of the user's RepeatingTemp row; false when there is none.
bool TempRecurrenceRepeating();
// Deletes the user's RepeatingTemp row when there is one.
void DeleteTempRecurrence();
// Appends a RepeatingTemp row for the user with the repeat rule of the master row whose
// key_field equals key_value; nothing when there is no such row.
void CopyRecurrenceToTemp(TDataSet& master, const std::string& key_field, int key_value);
// Copies the user's RepeatingTemp rule into the master row whose key_field equals key_value;
// nothing when either row is missing.
void CopyRecurrenceFromTemp(TDataSet& master, const std::string& key_field, int key_value);
// Appends a copy of the row whose key_field equals key_value and sets new_key to the copy's
// key_field value; autoincrement columns get the table's next value. new_key is -1 when the
// row is not found.
void DuplicateRecord(TDataSet& table, const std::string& key_field, const Variant& key_value,
                     Variant& new_key);

// Closes the organizer's database.
void CloseDatabase();
// Filtered of the user's row of an area filter table; false when there is none.
bool IsFilterActive(TDataSet& filter_table);
// Data1 of the user's row as stored: the digest of his password, never the password (empty
// when there is no row). Compare a typed password with CheckUserPassword.
void GetUserPassword(std::string& stored);
// The typed password is not empty and is the logged-in user's password.
bool CheckUserPassword(const std::string& typed);
// Two login names name the same user: the engine's own rule for its user names, its
// collation with letter case set aside ("ann" is "Ann", "Zoë" is not "Zoe").
bool SameLoginName(const std::string& a, const std::string& b);
// ResourceID of the user whose LoginName is login_name: the row that equals it exactly, else
// the row that SameLoginName finds, so every letter case the engine logs on with finds the
// same row; -1 when none.
int ResourceIDOfLogin(const std::string& login_name);
// LoginName of the row resource_id; empty when none.
void LoginNameOfUser(int resource_id, std::string& login_name);
// Connected of the row resource_id; true when there is no row.
bool IsUserConnected(int resource_id);
// Writes Connected of the row resource_id; nothing when there is no row.
void SetUserConnected(int resource_id, bool connected);
// Active of the row resource_id; false when there is no row.
bool IsUserActive(int resource_id);
// The user's AlarmsMRU row exists with an SMTP host, a sender name and address and a port.
bool EmailSettingsComplete();
