#pragma once
// Enumerations of the radar parameter record; the record stores each as its int number.

// Every int is a value of the type: callers pass chip types that have no enumerator (7 up,
// negative) and the functions taking one answer them with their neutral result.
enum eRADAR_CHIP_TYPE : int {
    RADAR_CHIP_SENSOR_GEN1 = 0,   // Quillet D
    RADAR_CHIP_SENSOR_GEN2 = 1,   // Quillet E
    RADAR_CHIP_SENSOR_GEN21 = 2,  // Quillet E
    RADAR_CHIP_SENSOR_GEN22 = 3,  // Quillet E
    RADAR_CHIP_SENSOR_SARVO = 4,
    RADAR_CHIP_SENSOR_VORNIV = 5,
    RADAR_CHIP_SENSOR_VORNV = 6,
    RADAR_CHIP_SENSOR_TREVIS = 7,
};

enum eRADAR_SOURCE_TYPE {
    RADAR_SOURCE_TTY = 1,          // serial port
    RADAR_SOURCE_LIBUSB = 2,       // USB through libusb
    RADAR_SOURCE_DEVKX2 = 3,       // USB board through the Cypress driver
    RADAR_SOURCE_DEVKX4 = 4,       // Ethernet board
    RADAR_SOURCE_USB_ADAPTER = 5,  // USB-to-I2C/UART adapter module
    RADAR_SOURCE_NETCLIENT = 6,    // TCP client of another host
};

enum eRADAR_DATA_TYPE {
    RADAR_DATA_RAW = 0,
    RADAR_DATA_1DFFT = 1,
    RADAR_DATA_1DFFT_PADZERO = 2,
    RADAR_DATA_2DFFT = 3,
    RADAR_DATA_2DFFT_PEAK = 4,
    RADAR_DATA_HAS_RAW = 5,
    RADAR_DATA_HAS_RDM = 6,
    RADAR_DATA_HAS_FFT = 7,
};

// 10 to 13 ask the board for results computed on the sensor.
enum eRADAR_DRIVER_TYPE {
    RADAR_DRIVER_TRANSFER = 0,
    RADAR_DRIVER_FACTORY = 1,
    RADAR_DRIVER_ALGORITHM_MTT = 10,
    RADAR_DRIVER_ALGORITHM_VS = 11,
    RADAR_DRIVER_ALGORITHM_ABD = 12,
    RADAR_DRIVER_ALGORITHM_GR = 13,
    RADAR_DRIVER_DEBUG = 100,
};

enum eRADAR_WAVE_TYPE {
    RADAR_WAVE_CW = 0,
    RADAR_WAVE_SAW_CW = 1,
    RADAR_WAVE_TRI_CW = 2,
};

enum eRADAR_DSP_OUTPUT_TYPE {
    RADAR_DSP_OUTPUT_ADC_IO = 0,
    RADAR_DSP_OUTPUT_DSP_SPI = 1,
    RADAR_DSP_OUTPUT_DSP_UART = 2,
};

enum eRADAR_CONFIG_INTERFACE {
    RADAR_CONFIG_IIC = 0,
    RADAR_CONFIG_SPI = 1,
    RADAR_CONFIG_UART = 2,
};

// Address and data widths of register accesses.
enum eRADAR_REGISTER_BIT_TYPE {
    RADAR_REGISTER_A8_D16 = 0,
    RADAR_REGISTER_A16_D16 = 1,
    RADAR_REGISTER_A32_D32 = 2,
};

enum eRADAR_OBJECT_DETECT_TYPE {
    RADAR_OBJECT_DETECT_RVA = 0,
    RADAR_OBJECT_DETECT_MOD = 1,
    RADAR_OBJECT_DETECT_MPT = 2,
    RADAR_OBJECT_DETECT_MTT = 3,
};

enum eRADAR_VITALSIGN_VERSION {
    RADAR_VITALSIGN_0A = 0,  // "0.A"
    RADAR_VITALSIGN_0B = 1,  // "0.B"
    RADAR_VITALSIGN_10 = 2,  // "1.0"
};

enum eRADAR_TXGAIN_LEVEL {
    RADAR_TXGAIN_PROFESSIONAL = 0,
    RADAR_TXGAIN_RECOMMENDED = 1,
    RADAR_TXGAIN_SPECIAL = 2,
};
