#pragma once
// The textbook-state cache file: every textbook of the user's userbook.db
// with its begun units and their studied or planned words, as XML, written
// when the main window closes and then sent to the service. Written by
// CUserBook::WriteUserBookCacheFile (UserBook.h); sent by
// UploadUserBookCache (UserBookUpload.h).
//
// Form, as the TinyXML printer gives it (four blanks a level, no byte-order
// mark):
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <xml>
//       <user id="..."></user>
//       <book code state last_study_date iscurrent start_date end_date>   one per BookInfo row, table order
//           <unit code nhasstudyedcount nstate nscore test_date last_study_date start_date end_date>
//               <word nstate="1">code</word>
//   ...
// Units: those of the textbook whose state is not 0, by unit code. Words:
// without a textbook plan the studied ones, with a plan (both days) all of
// them, with half a plan none.

inline constexpr const char* kUserBookCacheFileName = "userbook_cache.xml";
