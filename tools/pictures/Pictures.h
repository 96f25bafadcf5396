#pragma once

#include "PictureBook.h"

/** One function per widget family, each in its own <Family>Pictures.cpp. The build compiles the
    files that exist and the program calls what they define. */
namespace quendle::pictures
{
void addThemePictures (PictureBook& book);
void addBarMeterPictures (PictureBook& book);
void addFaderPictures (PictureBook& book);
void addButtonPictures (PictureBook& book);
void addKnobPictures (PictureBook& book);
void addEditorPictures (PictureBook& book);
} // namespace quendle::pictures
