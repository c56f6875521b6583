/*
 * Gives the fixed size of each message type and fills the parts that messages share, the header
 * and the text fields, in their wire form.
 */
#include <cstring>

#include "common/comm/net_file_protocol_internal.h"

// Data that follows the record is not counted: a write request gives 40 whatever its length field
// says, and a folder list request gives 280 even when the identity tag follows its path.
uint32_t NetFileRecordSize(uint32_t type) {
    switch (type) {
        case NETFILE_REQ_FOLDERPATH:
            return sizeof(tagSOCKETFILEREQFOLDERPATH);
        case NETFILE_RES_FOLDERPATH:
            return sizeof(tagSOCKETFILERESFOLDERPATH);
        case NETFILE_REQ_OPEN:
            return sizeof(tagSOCKETFILEREQOPEN);
        case NETFILE_REQ_CLOSE:
        case NETFILE_REQ_GETSIZE:
            return sizeof(tagSOCKETFILEREQHANDLE);
        case NETFILE_RES_OPEN:
        case NETFILE_RES_GETSIZE:
            return sizeof(tagSOCKETFILERESVALUE);
        case NETFILE_REQ_DELETE:
        case NETFILE_REQ_GETMD5:
        case NETFILE_REQ_GETFOLDERLIST:
        case NETFILE_REQ_MKDIR:
        case NETFILE_REQ_RMDIR:
            return sizeof(tagSOCKETFILEREQPATH);
        case NETFILE_REQ_RENAME:
            return sizeof(tagSOCKETFILEREQRENAME);
        case NETFILE_RES_CLOSE:
        case NETFILE_RES_DELETE:
        case NETFILE_RES_RENAME:
        case NETFILE_RES_WRITE:
        case NETFILE_RES_MKDIR:
        case NETFILE_RES_RMDIR:
            return sizeof(tagSOCKETFILERESRESULT);
        case NETFILE_REQ_READ:
        case NETFILE_REQ_WRITE:
            return sizeof(tagSOCKETFILEREQDATA);
        case NETFILE_RES_READ:
            return sizeof(tagSOCKETFILERESREAD);
        case NETFILE_RES_GETMD5:
            return sizeof(tagSOCKETFILERESGETMD5);
        case NETFILE_RES_GETFOLDERLIST:
            return sizeof(tagSOCKETFILERESGETFOLDERLIST);
        default:
            return 0;
    }
}

// Clearing the whole field first keeps stale memory off the wire and supplies the terminator. A
// 300-character text in a 260-byte field is cut to 259 characters, leaving the last byte zero.
// size must be at least 1, since size - 1 bounds the copy.
void SetNetFileText(char* field, int size, const char* text) {
    std::memset(field, 0, static_cast<size_t>(size));
    if (text == nullptr) return;
    const size_t length = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
}

// Sets all four fields, so the header needs no clearing beforehand.
void SetNetFileHeader(tagNETFILEHEADER* header, uint32_t sequence, uint32_t type, uint64_t cookie) {
    header->version.Set(kNetFileVersion);
    header->sequence.Set(sequence);
    header->type.Set(type);
    header->cookie.Set(cookie);
}
