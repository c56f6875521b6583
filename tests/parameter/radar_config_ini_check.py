"""Reads configuration files with configparser and prints "section|key|value" for every key,
so the test can compare what an ordinary INI reader sees with the record."""
import configparser
import sys

for path in sys.argv[1:]:
    parser = configparser.ConfigParser(strict=False, interpolation=None, delimiters=("=",))
    parser.optionxform = str
    with open(path, newline="") as f:
        parser.read_file(f)
    print("FILE|%s|%d" % (path, len(parser.sections())))
    for section in parser.sections():
        for key, value in parser.items(section):
            print("%s|%s|%s" % (section, key, value))
