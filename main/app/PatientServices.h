#pragma once
// The patient services of the main window: the linked patient-record product (its init.dat at
// start-up, its patient lists, the patient files for the instruments) and the patient files of
// other systems, on the window's settings and results database.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.linkedProductFind, linkedPatientListRead, linkedProductPoll, linkedFolders and
// patientRead.
// `window` is read at each call (set it once the window exists).
void InstallPatientServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
