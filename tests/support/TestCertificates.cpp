// Throwaway certificates made with the openssl command at test time.

#include "TestCertificates.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zztest {

namespace {

bool Run(const std::string& command)
{
	return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A name of its own for each: the trust store finds a certificate by its
// subject.
std::string KeyOptions(const std::string& folder)
{
	return " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=zz-test-"
		+ std::filesystem::path(folder).filename().string();
}

// A self-signed certificate for subjectAltName san, valid from now on.
bool MakeCertificate(const std::string& folder, const std::string& san)
{
	return Run("mkdir -p " + folder)
		&& Run("openssl req -x509" + KeyOptions(folder) + " -days 2 -addext subjectAltName=" + san
			+ " -keyout " + folder + "/key.pem -out " + folder + "/cert.pem");
}

// One whose validity ended long ago: "openssl req" cannot date a
// certificate in the past, "openssl ca" can.
bool MakeExpiredCertificate(const std::string& folder, const std::string& san)
{
	if (!Run("mkdir -p " + folder)
		|| !Run("openssl req -new" + KeyOptions(folder) + " -addext subjectAltName=" + san
			+ " -keyout " + folder + "/key.pem -out " + folder + "/request.pem"))
		return false;
	std::ofstream(folder + "/index.txt").close();
	std::ofstream(folder + "/serial") << "01\n";
	std::ofstream(folder + "/ca.cnf")
		<< "[ca]\ndefault_ca = zz\n[zz]\ndatabase = " << folder
		<< "/index.txt\nnew_certs_dir = " << folder << "\nserial = " << folder
		<< "/serial\ndefault_md = sha256\npolicy = any\ncopy_extensions = copy\n"
		   "unique_subject = no\n[any]\ncommonName = supplied\n";
	return Run("openssl ca -batch -config " + folder + "/ca.cnf -selfsign -keyfile " + folder
		+ "/key.pem -in " + folder
		+ "/request.pem -startdate 20200101000000Z"
		  " -enddate 20200102000000Z -out "
		+ folder + "/cert.pem");
}

} // namespace

TestCertificates::TestCertificates()
	: fFolder(
		std::filesystem::temp_directory_path().string() + "/zz-tls-" + std::to_string(getpid()))
{
	if (!MakeCertificate(fFolder + "/trusted", "IP:127.0.0.1")
		|| !MakeCertificate(fFolder + "/untrusted", "IP:127.0.0.1")
		|| !MakeCertificate(fFolder + "/otherhost", "DNS:other.example")
		|| !MakeExpiredCertificate(fFolder + "/expired", "IP:127.0.0.1"))
		return;
	std::ifstream trusted(Cert("trusted")), expired(Cert("expired"));
	std::ofstream trust(fFolder + "/trust.pem");
	if (!(trust << trusted.rdbuf() << expired.rdbuf()))
		return;
	trust.close();
	setenv("SSL_CERT_FILE", (fFolder + "/trust.pem").c_str(), 1);
	fMade = true;
}

const TestCertificates& TestCertificates::Shared()
{
	static TestCertificates sShared;
	return sShared;
}

TestCertificates::~TestCertificates()
{
	std::error_code ignored;
	std::filesystem::remove_all(fFolder, ignored);
}

} // namespace zztest
