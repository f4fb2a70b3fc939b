#pragma once

#include "tests/support/backend_standin/backend_standin.h"

namespace tavelin::testing {

// Support as the service keeps it:
// - "support_tickets": each user sees and changes only their own tickets; a
//   user writes only "status" and "deleted_at" (any other column answers
//   "42501") and adds tickets only through "create_support_ticket"; the
//   service stamps "updated_at" on every change and keeps "closed_at" with
//   the status.
// - "support_messages": readable and writable only through the user's own
//   ticket, users write only as "user"; a new message makes its ticket's
//   "updated_at" current.
// - "create_support_ticket" {p_subject, p_type, p_body}: {"status":"ok",
//   "ticket":{row}} with the first message stored, or {"status":
//   "already_open"} while the user has an open ticket that is not deleted;
//   an unknown type answers "22P02", a blank or overlong subject or body
//   "23514".
// - "mark_support_ticket_read" {p_ticket_id}: makes the ticket's
//   "last_read_at" current; another user's ticket answers "42501".
void defineSupportService(BackendStandin& standin);

// A reply of the support team, as the service's staff tools store it: a
// message from "admin" that makes the ticket's "last_admin_message_at" and
// "updated_at" current. False when there is no such ticket.
bool postSupportAdminReply(BackendStandin& standin, const QString& ticketId, const QString& body);

} // namespace tavelin::testing
