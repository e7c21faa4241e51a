#pragma once
// The voice-board run-time libraries as this program sees them: the entry
// points it looks up by name and the records it passes. Layouts the boards
// leave to us are ours; the simulated board library shares this header.
#include <cstdint>

extern "C" {

// Events, as sr_getevttype reports them.
enum : long {
  TDX_PLAY = 129,
  TDX_RECORD = 130,
  TDX_DIAL = 132,
  TDX_CALLP = 133,
  TDX_CST = 134,
  TDX_SETHOOK = 135,
  TDX_ERROR = 137,
  TDX_PLAYTONE = 138,
  TEC_STREAM = 224,
  TEC_STREAM_END = 225,
};

// The handle the library-wide calls (sr_waitevt) report their errors on.
constexpr int SRL_DEVICE = 0;
// SRLGetSubDevicesOnVirtualBoard: the buffer is too small; count is updated.
constexpr int ESR_INSUFFICIENT_BUFFER = 15;
constexpr unsigned kSubDeviceNameBytes = 16;
// ATDV_LASTERR value meaning "see the system error number".
constexpr long EDX_SYSTEM = 1;

// Call status codes (the first 16-bit value of a TDX_CST event's data).
enum : std::uint16_t { DE_RINGS = 1, DE_LCOFF = 5, DE_RNGOFF = 7, DE_LCREV = 13 };
// Call-progress results (ATDX_CPTERM).
enum : long { CR_BUSY = 7, CR_NOANS = 8, CR_NORB = 9, CR_CNCT = 10, CR_CEPT = 11, CR_STOPD = 12,
              CR_NODIALTONE = 17, CR_FAXTONE = 18, CR_ERROR = 256 };
// dx_gtcallid failures (ATDV_LASTERR).
enum : long { EDX_CLIDINFO = 128, EDX_CLIDBLK = 129, EDX_CLIDOOA = 130 };

enum : unsigned short { EV_ASYNC = 0x8000, DX_CALLP = 0x0001, EV_STREAM = 0x9000 };
enum : unsigned long {
  DXCH_RINGCNT = 0x28000001UL,
  DXCH_CALLID = 0x20000E04UL,
  DXCH_AUDIO_JACK = 0x20000E05UL,
  DXCH_BARGEIN = 0x2000021DUL,
  ECCH_NLP = 0x2000021CUL,
  ECCH_XFERBUFFERSIZE = 0x30000005UL,
};
constexpr unsigned kIoTypeUserIo = 20;

// One transfer entry of a play: its source is the user I/O read function.
struct DX_IOTT {
  unsigned short io_type;
  int io_fhandle;
  long io_offset;
  long io_length;
  DX_IOTT* io_nextp;
};
// One termination condition.
struct DV_TPT {
  unsigned short tp_type;
  unsigned short tp_termno;
  unsigned short tp_length;
  unsigned short tp_flags;
  unsigned short tp_data;
  DV_TPT* tp_nextp;
};
// Data format of a play or stream.
struct DX_XPB {
  unsigned short wFileFormat;
  unsigned short wDataFormat;
  unsigned long nSamplesPerSec;
  unsigned short wBitsPerSample;
};
// Call-progress parameter block: 16-bit fields at fixed byte offsets.
struct DX_CAP {
  std::uint8_t bytes[128];
};
// Channel information; the layer reads the network type (byte 4) and the
// front end (byte 6).
struct CT_DEVINFO {
  std::uint32_t ct_prodid;
  std::uint8_t ct_nettype;
  std::uint8_t ct_devfamily;
  std::uint8_t ct_devmode;
  std::uint8_t ct_busmode;
  std::uint8_t ct_reserved[24];
};
// The data of a TDX_CST event.
struct DX_CST {
  std::uint16_t cst_event;
  std::uint16_t cst_data;
};
struct FEATURE_TABLE {
  std::uint16_t ft_play, ft_record, ft_tone, ft_e2p_brd_cfg, ft_fax, ft_front_end, ft_misc, ft_send, ft_receive;
};
// The user I/O functions a play reads its data through.
struct DX_UIO {
  int (*u_read)(int handle, char* buffer, unsigned length);
  int (*u_write)(int handle, char* buffer, unsigned length);
  long (*u_seek)(int handle, long offset, int whence);
};
using EcStreamCallback = int (*)(int handle, char* buffer, unsigned length);

int SRLGetSubDevicesOnVirtualBoard(int board, unsigned* count, void* buffer);
int sr_getboardcnt(const char* boardClass, int* count);
int sr_waitevt(long timeout);
void* sr_getevtdatap(void);
long sr_getevttype(void);
long sr_getevtdev(void);
const char* ATDV_ERRMSGP(int handle);
long ATDV_LASTERR(int handle);

int dx_open(const char* name, int flags);
int dx_close(int handle);
int dx_setuio(DX_UIO uio);
int dx_setchxfercnt(int handle, int bufferSizeCode);
int dx_getctinfo(int handle, CT_DEVINFO* info);
int dx_setevtmsk(int handle, unsigned mask);
int dx_setparm(int handle, unsigned long parameter, void* value);
int dx_setsvmt(int handle, unsigned short tableType, void* table, unsigned short flags);
int dx_getparm(int handle, unsigned long parameter, void* value);
int dx_clrdigbuf(int handle);
int dx_playiottdata(int handle, DX_IOTT* iott, DV_TPT* tpt, DX_XPB* format, unsigned short mode);
int dx_stopch(int handle, unsigned short mode);
int dx_sethook(int handle, int state, unsigned short mode);
void dx_clrcap(DX_CAP* cap);
int dx_chgfreq(int tone, int frequency1, int deviation1, int frequency2, int deviation2);
int dx_chgdur(int tone, int onTime, int onDeviation, int offTime, int offDeviation);
int dx_chgrepcnt(int tone, int repetitions);
int dx_deltones(int handle);
int dx_initcallp(int handle);
int dx_dial(int handle, const char* digits, DX_CAP* cap, unsigned short mode);
int dx_fileopen(const char* path, int flags);
int dx_fileclose(int handle);
int dx_setdigtyp(int handle, unsigned short types);
int dx_gtcallid(int handle, unsigned char* buffer);
int dx_getfeaturelist(int handle, FEATURE_TABLE* table);
long ATDX_HOOKST(int handle);
long ATDX_CPTERM(int handle);
long ATDX_CONNTYPE(int handle);
long ATDX_STATE(int handle);
long ATDX_TERMMSK(int handle);

int ec_setparm(int handle, unsigned long parameter, void* value);
int ec_stream(int handle, DV_TPT* tpt, DX_XPB* format, EcStreamCallback callback, unsigned short mode);
int ec_stopch(int handle, int channelSelect, unsigned short mode);
long ATEC_TERMMSK(int handle);

}  // extern "C"

// The libraries and their entry points, in the order they are looked up.
#define ORUN_BOARD_LIBRARIES(X) X(0, "libsrlmt.so") X(1, "libdxxmt.so") X(2, "libecmt.so")
#define ORUN_BOARD_ENTRY_POINTS(X)                                                                  \
  X(0, SRLGetSubDevicesOnVirtualBoard) X(0, sr_getboardcnt) X(0, sr_waitevt) X(0, sr_getevtdatap)   \
  X(0, sr_getevttype) X(0, sr_getevtdev) X(0, ATDV_ERRMSGP) X(0, ATDV_LASTERR)                      \
  X(1, dx_open) X(1, dx_close) X(1, dx_setuio) X(1, dx_setchxfercnt) X(1, dx_getctinfo)             \
  X(1, dx_setevtmsk) X(1, dx_setparm) X(1, dx_setsvmt) X(1, dx_getparm) X(1, dx_clrdigbuf)          \
  X(1, dx_playiottdata) X(1, dx_stopch) X(1, dx_sethook) X(1, dx_clrcap) X(1, dx_chgfreq)           \
  X(1, dx_chgdur) X(1, dx_chgrepcnt) X(1, dx_deltones) X(1, dx_initcallp) X(1, dx_dial)             \
  X(1, dx_fileopen) X(1, dx_fileclose) X(1, dx_setdigtyp) X(1, dx_gtcallid) X(1, dx_getfeaturelist) \
  X(1, ATDX_HOOKST) X(1, ATDX_CPTERM) X(1, ATDX_CONNTYPE) X(1, ATDX_STATE) X(1, ATDX_TERMMSK)       \
  X(2, ec_setparm) X(2, ec_stream) X(2, ec_stopch) X(2, ATEC_TERMMSK)
