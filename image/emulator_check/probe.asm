; SPDX-License-Identifier: GPL-3.0-or-later
; The probe: a boot sector that asks the BIOS what it tells a guest about the
; first hard disk (drive 80h) and reports it. Booted from a floppy image of
; its own, so the disk is only asked about, never read or written.
;   INT 13h AH=08h  the geometry DOS uses (CX, DX)
;   INT 13h AH=41h  whether there are extensions
;   INT 13h AH=48h  what an LBA system uses (cylinders, heads, sectors, total)
; The answer is one line of text, "ORBEK-PROBE 1 ... END", sent to COM1 and
; written into sector 2 of the floppy (for an emulator without a serial port
; to a file). Then it ends QEMU through isa-debug-exit and Bochs through its
; shutdown port, and halts elsewhere.
; With the byte before the signature set (a test does so, never the check),
; it first writes its line onto the disk at CHS 0/0/1 and 1/0/1: a guest's
; writes, for the container they go through.
; Assembled with nasm -f bin.

bits 16
org 0x7c00

Text      equ 0x0800              ; the line, in a sector of its own
Params    equ 0x0600              ; the AH=48h result buffer
Scratch   equ 0x1000              ; where the read-back lands
Com1      equ 0x3f8

start:
    cli
    xor ax, ax
    mov ds, ax
    mov es, ax
    mov ss, ax
    mov sp, 0x7c00
    sti
    cld
    mov [bootDrive], dl

    mov ah, 0x08                    ; the geometry DOS uses
    mov dl, 0x80
    xor di, di
    push es
    int 0x13
    pop es
    setc [r08cf]
    mov [r08ax], ax
    mov [r08cx], cx
    mov [r08dx], dx

    mov ah, 0x41                    ; extensions?
    mov bx, 0x55aa
    mov dl, 0x80
    int 0x13
    setc [r41cf]
    mov [r41ax], ax
    mov [r41bx], bx
    mov [r41cx], cx

    mov di, Params                  ; the extended geometry
    mov cx, 0x20
    xor al, al
    rep stosb
    mov word [Params], 0x1a
    mov si, Params
    mov ah, 0x48
    mov dl, 0x80
    int 0x13
    setc [r48cf]
    mov [r48ax], ax

    mov di, Text                    ; the line
    mov cx, 512
    xor al, al
    rep stosb
    mov di, Text
    mov si, fields
.field:
    lodsw                           ; the value's address
    test ax, ax
    jz .done
    mov bx, ax
    lodsb                           ; its bytes
    movzx cx, al
.label:
    lodsb                           ; the label before it
    test al, al
    jz .byte
    stosb
    jmp .label
.byte:
    dec cx
    push bx
    add bx, cx
    mov al, [bx]
    pop bx
    call hexByte
    test cx, cx
    jnz .byte
    jmp .field
.done:
    mov si, ending
.end:
    lodsb
    stosb
    test al, al
    jnz .end

    cmp byte [writeDisk], 0         ; onto the disk, where asked
    je .floppy
    mov cx, 0x0001
    call diskWrite
    mov cx, 0x0101
    call diskWrite
.floppy:
    mov cx, 3                       ; into sector 2 of the floppy
.write:
    push cx
    mov ax, 0x0301
    mov bx, Text
    mov cx, 0x0002
    xor dh, dh
    mov dl, [bootDrive]
    int 0x13
    pop cx
    jnc .written
    loop .write
.written:
    mov ax, 0x0201                  ; a read: an emulator that buffers the write flushes it
    mov bx, Scratch
    mov cx, 0x0001
    xor dh, dh
    mov dl, [bootDrive]
    int 0x13

    mov si, Text                    ; to COM1
.serial:
    lodsb
    test al, al
    jz .sent
    mov ah, al
    mov cx, 0xffff                  ; a missing port reads as ready or is given up on
.wait:
    mov dx, Com1 + 5
    in al, dx
    test al, 0x20
    jnz .send
    loop .wait
.send:
    mov al, ah
    mov dx, Com1
    out dx, al
    jmp .serial
.sent:
    xor al, al                      ; QEMU's isa-debug-exit ends QEMU
    out 0xf4, al
    mov si, shutdown                ; Bochs's shutdown port ends Bochs, its disks closed
    mov dx, 0x8900
.shutdown:
    lodsb
    test al, al
    jz .halt
    out dx, al
    jmp .shutdown
.halt:
    cli
    hlt
    jmp .halt

; The line onto drive 80h at cylinder and sector CX, head 0.
diskWrite:
    mov ax, 0x0301
    mov bx, Text
    xor dh, dh
    mov dl, 0x80
    int 0x13
    ret

; AL as two hex digits at DI.
hexByte:
    push ax
    shr al, 4
    call hexDigit
    pop ax
    and al, 0x0f
hexDigit:
    cmp al, 10
    sbb al, 0x69
    das
    stosb
    ret

; Address, bytes, label.
%macro field 3
    dw %1
    db %2, %3, 0
%endmacro

fields:
    field r08cf, 1, "ORBEK-PROBE 1 A08 CF="
    field r08ax, 2, " AX="
    field r08cx, 2, " CX="
    field r08dx, 2, " DX="
    field r41cf, 1, " A41 CF="
    field r41ax, 2, " AX="
    field r41bx, 2, " BX="
    field r41cx, 2, " CX="
    field r48cf, 1, " A48 CF="
    field r48ax, 2, " AX="
    field Params + 2, 2, " FL="
    field Params + 4, 4, " CY="
    field Params + 8, 4, " HD="
    field Params + 12, 4, " SP="
    field Params + 16, 8, " TS="
    dw 0
ending: db " END", 13, 10, 0
shutdown: db "Shutdown", 0

bootDrive: db 0
r08cf: db 0
r08ax: dw 0
r08cx: dw 0
r08dx: dw 0
r41cf: db 0
r41ax: dw 0
r41bx: dw 0
r41cx: dw 0
r48cf: db 0
r48ax: dw 0

    times 509 - ($ - $$) db 0
writeDisk: db 0
    dw 0xaa55
