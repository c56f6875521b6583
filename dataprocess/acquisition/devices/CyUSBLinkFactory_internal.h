#pragma once
// Where the FPGA board device gets its links: one per firmware generation. A test may put its own
// maker in place to watch which generations an open tries.
class ICyUSBInterface;

enum eCYUSB_LINK_KIND { CYUSB_LINK_V10, CYUSB_LINK_OLD };

using CyUSBLinkMaker = ICyUSBInterface* (*)(int kind);

ICyUSBInterface* CyUSBLink_Create(int kind);
// Makes maker the one Create calls (null: the built-in one); returns the one before.
CyUSBLinkMaker CyUSBLink_SetMaker(CyUSBLinkMaker maker);
// The built-in maker.
ICyUSBInterface* CyUSBLink_MakeDefault(int kind);
