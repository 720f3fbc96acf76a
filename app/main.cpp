#include <QApplication>
#include <iostream>

int main(int argc, char** argv)
{
    std::cerr << "Started Vantrel" << std::endl;
    QApplication app(argc, argv);
    return 0;
}
