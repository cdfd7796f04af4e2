"""Writes OUT with Python's zipfile: COUNT empty members named 0, 1, 2, ... Up to 65,535 members
zipfile writes the classic end record alone; past that, 0xFFFF there and the count in a Zip64
end record in front of it. HOW changes the end of such an archive afterwards: "wrapped" as a
writer without Zip64 leaves it (no Zip64 records, the count's low 16 bits), "ondisk" with the
count of members on this disk at its low 16 bits, the total left at 0xFFFF."""
import io
import struct
import sys
import zipfile

out, count = sys.argv[1], int(sys.argv[2])
how = sys.argv[3] if len(sys.argv) > 3 else ""
buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w") as z:
    for i in range(count):
        z.writestr(zipfile.ZipInfo(str(i)), b"")
data = bytearray(buffer.getvalue())
end = len(data) - 22
if how == "wrapped":
    data[end + 8:end + 12] = struct.pack("<HH", count & 0xFFFF, count & 0xFFFF)
    del data[end - 76:end]  # the Zip64 end record (56 bytes) and its locator (20)
elif how == "ondisk":
    data[end + 8:end + 10] = struct.pack("<H", count & 0xFFFF)
with open(out, "wb") as f:
    f.write(data)
